#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Message boxes drawn otherwise than they read: a name inside the message is drawn set apart in its own direction
// (Text::isolated), which Qt's label would otherwise break up, or which would turn the whole sentence around where it
// is the message's first strong letter. Qt's message box reads its message from the label it draws; these read the
// plain message, to Linux readers and to this process's walk alike.
namespace DrawnMessageBox {

// A message box, a child of `parent`, with `title`, `buttons` and the message `text`, drawn as `drawn`.
QMessageBox* make(QMessageBox::Icon icon, const QString& title, const QString& text, const QString& drawn,
                  QMessageBox::StandardButtons buttons, QWidget* parent);
// Gives a box made here the message `text`, drawn as `drawn`.
void setMessage(QMessageBox* box, const QString& text, const QString& drawn);

} // namespace DrawnMessageBox
