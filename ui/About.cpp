// About: the dialog with the product's name, the maker's web site, the emblem and the supported
// sensor sizes.
#include "ui/About.h"

#include "ui_About.h"

#include <QEvent>

About::About(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui_About>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

About::~About() = default;

void About::changeEvent(QEvent* pEvent)
{
    QDialog::changeEvent(pEvent);
    if (pEvent->type() == QEvent::LanguageChange)
        ui->retranslateUi(this);
}
