#include "Unit1.h"

void TForm1::cxGrid1DBTableView1info_verPropertiesButtonClick(QObject* /*Sender*/, int /*AButtonIndex*/) {}

void TForm1::cxGrid1DBTableView1CellClick(QObject* /*Sender*/, const QModelIndex& /*ACellViewInfo*/,
                                          Qt::MouseButton /*AButton*/, Qt::KeyboardModifiers /*AShift*/,
                                          bool* /*AHandled*/)
{
}

void TForm1::cxMemo1Click(QObject* /*Sender*/) {}
