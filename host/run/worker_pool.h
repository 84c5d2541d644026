// Threads that decode and encode images while the module runs on the main
// thread. Each worker joins the multithreaded COM apartment, as the main
// thread of a run does, and has an imaging factory of its own. Only
// Windows XP's synchronisation is used: a critical section, a semaphore
// that counts the tasks waiting, and an event the owner waits on.
#ifndef QUARVELTON_HOST_WORKER_POOL_H
#define QUARVELTON_HOST_WORKER_POOL_H

#include <windows.h>
#include <wincodec.h>

#include <deque>
#include <functional>
#include <vector>

class WorkerPool {
   public:
    using Task = std::function<void(IWICImagingFactory* factory)>;

    WorkerPool() = default;
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool() { Stop(); }

    // Starts `count` workers. False when not even one could be started.
    bool Start(int count);

    // Queues a task. An urgent one is taken before every other that waits:
    // encoding, which frees memory, goes before decoding, which takes it.
    void Push(Task task, bool urgent);

    // Waits for the tasks taken and lets the workers go; tasks not yet taken are dropped.
    void Stop();

    // Signalled after every task a worker finishes, for the owner to look
    // at what changed; auto-reset, so one owner thread only may wait on it.
    HANDLE finished() const { return finished_; }

   private:
    static DWORD WINAPI Work(void* pool);
    bool Take(Task* task);

    CRITICAL_SECTION lock_{};
    HANDLE waiting_ = nullptr;   // counts the queued tasks, plus one a worker for the end
    HANDLE finished_ = nullptr;
    std::deque<Task> tasks_;
    bool ending_ = false;
    std::vector<HANDLE> threads_;
};

#endif
