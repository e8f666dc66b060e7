#include "Unit1.h"

void TForm1::cxButton1Click(QObject* /*Sender*/) {}

void TForm1::CheckBox1Click(QObject* /*Sender*/) {}
