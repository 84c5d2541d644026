#include "host/convert/row_transfer.h"

#include <string.h>

#include <exception>
#include <vector>

#include "host/system/interruption.h"
#include "host/system/progress_line.h"

namespace {

// The routines are plain functions, so the run's state lives here.
struct Transfer {
    ImageReader* reader = nullptr;
    const RowSink* sink = nullptr;
    std::vector<uint8_t> pixels;  // the row in the file's layout, alpha included
    int32_t rowsWritten = 0;
    std::wstring progress;  // the label of the progress line; empty for none
    std::wstring error;  // the first failure
    // An exception out of the reader or the sink: it cannot cross the
    // module's frames, so it waits here until FilterProc has returned.
    std::exception_ptr thrown;
};
Transfer Run;

// Columns first..last of the row, clipped to the image; false when empty.
bool Span(int32_t row, int32_t first, int32_t last, int32_t* begin, int32_t* count) {
    if (row < 0 || row >= Run.reader->height) return false;
    if (first < 0) first = 0;
    if (last >= Run.reader->width) last = Run.reader->width - 1;
    if (first > last) return false;
    *begin = first;
    *count = last - first + 1;
    return true;
}

// True once the user has asked the run to stop: the module's remaining
// rows then go by without being decoded or encoded.
bool Stopped() {
    if (Run.error.empty() && Interrupted()) Run.error = L"interrupted";
    return !Run.error.empty();
}

// Runs one routine's work, keeping what it throws for after the pass.
template <typename Work>
int32_t Guarded(Work work) {
    try {
        return work();
    } catch (...) {
        Run.thrown = std::current_exception();
        Run.error = L"stopped by a failure";
        return 0;
    }
}

int32_t TakeRow(int32_t row, int32_t first, int32_t last, void* buffer) {
    int32_t begin, count;
    if (!Span(row, first, last, &begin, &count) || !Run.error.empty()) return 0;
    if (!Run.reader->ReadRow(row, Run.pixels.data(), &Run.error)) return 0;
    const uint8_t* from = Run.pixels.data() + static_cast<size_t>(begin) * kRowBytesPerPixel;
    uint8_t* to = static_cast<uint8_t*>(buffer);
    for (int32_t i = 0; i < count; ++i, from += kRowBytesPerPixel, to += 3) memcpy(to, from, 3);
    return 1;
}

int32_t GiveRow(int32_t row, int32_t first, int32_t last, void* buffer) {
    int32_t begin, count;
    if (!Span(row, first, last, &begin, &count) || !Run.error.empty()) return 0;
    if (row != Run.rowsWritten) {
        Run.error = L"the module handed back row " + std::to_wstring(row) + L" out of order";
        return 0;
    }
    // Colours from the module; the alpha of the same row, read by GetRow, stays.
    const uint8_t* from = static_cast<const uint8_t*>(buffer);
    uint8_t* to = Run.pixels.data() + static_cast<size_t>(begin) * kRowBytesPerPixel;
    for (int32_t i = 0; i < count; ++i, from += 3, to += kRowBytesPerPixel) memcpy(to, from, 3);
    if (!(*Run.sink)(Run.pixels.data(), &Run.error)) return 0;
    ++Run.rowsWritten;
    const int32_t height = Run.reader->height;
    if (!Run.progress.empty() && (Run.rowsWritten % 64 == 0 || Run.rowsWritten == height)) {
        ShowProgress(Run.progress + L": filtering row " + std::to_wstring(Run.rowsWritten) + L" of " +
                     std::to_wstring(height));
    }
    return 1;
}

int32_t QUARVELTON_CALL GetRow(int32_t row, int32_t first, int32_t last, void* buffer, int32_t) {
    if (Stopped()) return 0;
    return Guarded([&] { return TakeRow(row, first, last, buffer); });
}

int32_t QUARVELTON_CALL PutRow(int32_t row, int32_t first, int32_t last, void* buffer, int32_t) {
    if (Stopped()) return 0;
    return Guarded([&] { return GiveRow(row, first, last, buffer); });
}

// Lets go of the run's state; throws again what the routines kept.
bool Finished(bool ok) {
    const std::exception_ptr thrown = Run.thrown;
    Run = Transfer{};
    if (thrown) std::rethrow_exception(thrown);
    return ok;
}

}  // namespace

bool FilterRows(FilterProcFn proc, ImageReader* reader, const RowSink& sink, const char* directory,
                const std::wstring& progress, std::wstring* error) {
    Run = Transfer{};
    Run.reader = reader;
    Run.sink = &sink;
    Run.progress = progress;
    Run.pixels.assign(static_cast<size_t>(reader->width) * kRowBytesPerPixel, 0);
    ImageSize size{reader->width, reader->height};
    RowProc getRow = GetRow, putRow = PutRow;
    const int32_t result = proc(0, &size, &putRow, &getRow, directory);
    error->clear();
    if (result == 1 && Run.error.empty() && Run.rowsWritten == 0) {
        // A mode outside 0..5 leaves the image alone: it is written as it is.
        for (int32_t row = 0; row < reader->height && error->empty(); ++row) {
            if (reader->ReadRow(row, Run.pixels.data(), error)) sink(Run.pixels.data(), error);
        }
        if (!error->empty()) return Finished(false);
        Run.rowsWritten = reader->height;
    }
    if (!Run.error.empty()) {
        *error = Run.error;
    } else if (result == 0) {
        *error = L"the module could not filter the image (FilterProc returned 0)";
    } else if (Run.rowsWritten != reader->height) {
        *error = L"the module handed back " + std::to_wstring(Run.rowsWritten) + L" of " +
                 std::to_wstring(reader->height) + L" rows";
    }
    return Finished(error->empty());
}
