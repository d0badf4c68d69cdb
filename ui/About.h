// About: the dialog with the product's name, the maker's web site, the emblem and the supported
// sensor sizes.
#pragma once

#include <QDialog>

#include <memory>

class Ui_About;

// Runs modally from the main dialog's About button, without a parent. The window cannot be resized
// (its form gives equal minimum and maximum sizes, which is what keeps an X11 window manager from
// offering a resize) and shows no context-help button. Its link opens in the desktop's browser,
// through QDesktopServices, where a host may install its own URL handler.
//
// Threads: the application's thread only, as every widget.
class About : public QDialog
{
    Q_OBJECT

public:
    explicit About(QWidget* parent = nullptr);
    ~About() override;

protected:
    // Sets the texts again when the application's language changes.
    void changeEvent(QEvent* pEvent) override;

private:
    // The form's widgets are children of the dialog; the form object only points to them.
    std::unique_ptr<Ui_About> ui;
};
