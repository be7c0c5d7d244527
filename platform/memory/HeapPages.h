#pragma once
// The process's main heap in huge pages. A fresh page costs a fault and its clearing on first
// touch, and on a virtual machine the fault is dear: a report's run makes tens of megabytes of
// small objects (criteria, statements parsed, rows on their way), page after page. Called
// once at the start of a process, before any thread: the heap is made to grow now by a large
// step, kept when freed, and that step is marked for huge pages (the system lends them only
// where asked), so that a fault clears 2 MiB at once.
class HeapPages {
public:
    // Whether the step was taken and marked.
    static bool Prepare();

    // The step by which the heap grows.
    static constexpr unsigned long kStep = 64ul << 20;
};
