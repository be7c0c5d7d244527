#include "platform/ui/QtDates.h"

#include "platform/automation/Variant.h"

double QtDates::SerialOf(const QDate& date) {
    return DateSerial(date.year(), date.month(), date.day());
}

QDate QtDates::DateOf(double serial) {
    int year = 0, month = 0, day = 0;
    SplitDate(serial, year, month, day);
    return QDate(year, month, day);
}
