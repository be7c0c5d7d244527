#include "host/UnseenStyle.h"

#include <QIcon>
#include <QPixmap>
#include <QStyleFactory>

// Fusion: the style the windows have on a screen without a desktop of its own.
UnseenStyle::UnseenStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QIcon UnseenStyle::standardIcon(StandardPixmap, const QStyleOption*, const QWidget*) const {
    return QIcon();
}

QPixmap UnseenStyle::standardPixmap(StandardPixmap, const QStyleOption*, const QWidget*) const {
    return QPixmap();
}
