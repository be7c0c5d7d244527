#pragma once
// Whether this process's windows are ever seen. A report run without a screen (the host
// without --gui) lays its windows out and drives them, but nothing draws them: what only
// decorates a window (the form's font, the progress animation) is then left out, which
// spares loading font files and image decoders. Off unless the host sets it.
class UnseenWindows {
public:
    static bool Active();
    // Sets the mode; returns the one it replaces (the host puts it back after the run).
    static bool Set(bool active);
};
