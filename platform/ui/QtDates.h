#pragma once
// Dates between the date controls and the automation layer's serial days.
#include <QDate>

class QtDates {
public:
    static double SerialOf(const QDate& date);
    static QDate DateOf(double serial);
};
