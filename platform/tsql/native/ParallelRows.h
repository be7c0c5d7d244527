#pragma once
// Work over many rows spread over several threads: the rows are cut into stretches that the
// threads take in turn, each going through its stretch in order. When stretches fail, the
// error of the first of them is raised, as if the rows had been gone through one after the
// other; stretches after a failed one are not begun.
#include <cstddef>
#include <functional>

namespace tsql::native {

class ParallelRows {
public:
    // work(thread, first, last): the rows [first, last), on thread `thread` (0 to Threads-1);
    // the stretches of one thread come in increasing order.
    using Work = std::function<void(size_t thread, size_t first, size_t last)>;
    // The same with the stretch's number: 0, 1, ... in row order, below Stretches(rows).
    using NumberedWork =
        std::function<void(size_t thread, size_t stretch, size_t first, size_t last)>;

    // The processors this process may run on (at least one).
    static size_t Processors();
    // The threads `rows` rows are spread over: one below the threshold, else as many as the
    // processors, at most eight.
    static size_t Threads(size_t rows);
    // The same for rows that each take `weight` times the usual work (a row of many costly
    // cells): the threshold is met by rows * weight.
    static size_t Threads(size_t rows, size_t weight);
    static void Run(size_t rows, const Work& work, size_t weight = 1);
    static size_t Stretches(size_t rows, size_t weight = 1);
    // With `parallel` false, one stretch on the calling thread.
    static void Run(size_t rows, const NumberedWork& work, bool parallel = true,
                    size_t weight = 1);

    // Runs task(0) ... task(count-1), each once, on as many threads as the machine runs at
    // once (errors as for rows: the first failed task's is raised).
    static void RunTasks(size_t count, const std::function<void(size_t task)>& task);
    // The same for tasks that together go over `rows` rows: below the threshold they are run
    // here, one after the other, since waking the threads would cost more than they save.
    static void RunTasks(size_t count, size_t rows, const std::function<void(size_t task)>& task);

    // Rows below which one thread does the work (tests lower it to run small tables apart).
    static size_t Threshold();
    static void SetThreshold(size_t rows);
};

} // namespace tsql::native
