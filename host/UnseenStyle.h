#pragma once
// The style of a run whose windows nobody sees: the usual style in every measure, but without
// the standard icons and pixmaps (tool bars, lists), whose images would be read and converted,
// and the image format plugins loaded, only for nothing to draw them.
#include <QProxyStyle>

class UnseenStyle : public QProxyStyle {
public:
    UnseenStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    QPixmap standardPixmap(StandardPixmap standardPixmap, const QStyleOption* option = nullptr,
                           const QWidget* widget = nullptr) const override;
};
