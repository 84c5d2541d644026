// GoogleTest's Notification, on a Win32 event: its own version needs
// std::mutex, which the win32 thread model of the toolchain does not have.
// Included ahead of every source of GoogleTest and the tests built here.
#ifndef QUARVELTON_GTEST_NOTIFICATION_H
#define QUARVELTON_GTEST_NOTIFICATION_H

#ifdef __cplusplus
#include <windows.h>

namespace testing {
namespace internal {

class Notification {
   public:
    Notification() : event_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(event_); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;
    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

   private:
    HANDLE event_;
};

}  // namespace internal
}  // namespace testing
#endif

#endif
