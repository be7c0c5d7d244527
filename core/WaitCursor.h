#pragma once
// An hourglass mouse pointer for as long as the object lives. Each object counts nested waits:
// the pointer changes when the count leaves 0 and is put back when it returns to 0.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    void Begin(); // one more wait
    void End();   // one wait less

    int Count() const { return m_nCount; }

private:
    int m_nCount = 0;
};
