/*
 * Runs queued tasks on a fixed set of threads. Push puts a task in the deque under the lock and
 * then raises the semaphore by one; a worker's Take waits on that semaphore and pops the front
 * under the same lock, and Work runs the task and signals the owner's event. Start has to come
 * before Push, as it creates the lock and the semaphore. Stop joins the threads before it closes
 * the handles they use.
 */
#include "host/run/worker_pool.h"

#include <utility>

namespace {

// Decoders and encoders need little stack; a 32-bit process keeps its address space for pixels.
constexpr SIZE_T kWorkerStack = 512 * 1024;

}  // namespace

bool WorkerPool::Start(int count) {
    InitializeCriticalSection(&lock_);
    waiting_ = CreateSemaphoreW(nullptr, 0, 0x7fffffff, nullptr);
    finished_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (waiting_ == nullptr || finished_ == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        HANDLE thread = CreateThread(nullptr, kWorkerStack, Work, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        // A thread that cannot be created ends the loop, and the pool goes on with those it has:
        // asked for 4, with the third failing, it runs 2.
        if (thread == nullptr) break;
        threads_.push_back(thread);
    }
    return !threads_.empty();
}

void WorkerPool::Stop() {
    if (waiting_ == nullptr) return;
    EnterCriticalSection(&lock_);
    ending_ = true;
    tasks_.clear();
    LeaveCriticalSection(&lock_);
    // One count a worker wakes those still blocked; Take then sees ending_ and returns false,
    // which ends the thread.
    ReleaseSemaphore(waiting_, static_cast<LONG>(threads_.size()), nullptr);
    for (HANDLE thread : threads_) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    threads_.clear();
    CloseHandle(waiting_);
    waiting_ = nullptr;
    if (finished_ != nullptr) CloseHandle(finished_);
    finished_ = nullptr;
    DeleteCriticalSection(&lock_);
}

void WorkerPool::Push(Task task, bool urgent) {
    EnterCriticalSection(&lock_);
    if (urgent) {
        tasks_.push_front(std::move(task));
    } else {
        tasks_.push_back(std::move(task));
    }
    LeaveCriticalSection(&lock_);
    ReleaseSemaphore(waiting_, 1, nullptr);
}

bool WorkerPool::Take(Task* task) {
    WaitForSingleObject(waiting_, INFINITE);
    EnterCriticalSection(&lock_);
    const bool taken = !ending_ && !tasks_.empty();
    if (taken) {
        *task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    LeaveCriticalSection(&lock_);
    return taken;
}

DWORD WINAPI WorkerPool::Work(void* argument) {
    WorkerPool* pool = static_cast<WorkerPool*>(argument);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IWICImagingFactory* factory = nullptr;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(&factory));
    Task task;
    while (pool->Take(&task)) {
        task(factory);
        // Destroys what the task captured before the event is set, so the owner it wakes finds
        // that already released.
        task = nullptr;
        SetEvent(pool->finished_);
    }
    if (factory != nullptr) factory->Release();
    CoUninitialize();
    return 0;
}
