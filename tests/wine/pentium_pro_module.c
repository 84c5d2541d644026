/* Built for the Pentium Pro: conditional moves and a floating-point compare
   into EFLAGS, which a Pentium cannot run. The CPU check of the shipped images must refuse each of them here. */
__declspec(dllexport) int Larger(int a, int b) { return a > b ? a : b; }

__declspec(dllexport) int Below(double a, double b) { return a < b; }

__declspec(dllexport) int Sum(const int* values, int count) {
    int sum = 0;
    for (int i = 0; i < count; ++i) sum += values[i] > 0 ? values[i] : -values[i];
    return sum;
}
