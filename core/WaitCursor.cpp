#include "core/WaitCursor.h"

#include <QCursor>
#include <QGuiApplication>

WaitCursor::WaitCursor() {
    Begin();
}

WaitCursor::~WaitCursor() {
    while (m_nCount > 0) {
        End();
    }
}

void WaitCursor::Begin() {
    if (m_nCount == 0 && QGuiApplication::instance()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ++m_nCount;
}

void WaitCursor::End() {
    if (m_nCount == 0) {
        return;
    }
    if (m_nCount == 1 && QGuiApplication::instance()) {
        QGuiApplication::restoreOverrideCursor();
    }
    --m_nCount;
}
