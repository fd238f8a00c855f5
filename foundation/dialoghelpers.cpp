#include "foundation/dialoghelpers.h"

#include <QAbstractButton>
#include <QDialog>

#include "foundation/help.h"
#include "foundation/uiseams.h"

namespace gui::dialogs {

void setFixedNoHints(QWidget* widget)
{
    const QRect geometry = widget->geometry();
    widget->setFixedSize(geometry.width(), geometry.height());
    widget->setWindowFlags(widget->windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

int executeAsModal(QDialog* dialog)
{
    const Qt::WindowModality modality = dialog->windowModality();
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = ui::runModal(dialog);
    dialog->setWindowModality(modality);
    return result;
}

void makeModal(QWidget* widget, bool on)
{
    widget->setWindowModality(on ? Qt::ApplicationModal : Qt::NonModal);
}

void setHelpButton(QDialog* dialog, QAbstractButton* help)
{
    if (help)
        QObject::connect(help, &QAbstractButton::clicked, dialog, [dialog] { help::showHelp(dialog); });
}

void setBasicButtons(QDialog* dialog, QAbstractButton* ok, QAbstractButton* cancel, QAbstractButton* help)
{
    if (ok)
        QObject::connect(ok, &QAbstractButton::clicked, dialog, &QDialog::accept);
    if (cancel)
        QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
    setHelpButton(dialog, help);
}

void setTabChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* w : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

}  // namespace gui::dialogs
