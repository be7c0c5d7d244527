// The least a report run with a filter dialog can cost: a process that loads Qt Widgets, opens
// an application on the platform a run without a screen uses ("minimal", as the host does),
// builds one dialog with a line edit, fills it and exits.
// report_bench times it beside the reports' start-to-exit runs as the floor they stand on.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "minimal");
    QApplication app(argc, argv);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    layout->addWidget(edit);
    edit->setText(QStringLiteral("2026-01-01"));
    dialog.adjustSize();
    return edit->text().isEmpty() ? 1 : 0;
}
