/* Writes through a null pointer: the test prefix must end it at once with a
   failure, not hand it to a debugger that waits. */
int main(void) {
    volatile int* nowhere = 0;
    *nowhere = 1;
    return 0;
}
