#include "Unit1.h"

void TForm1::RadioButton1Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton2Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton3Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton4Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton5Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton6Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton7Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton8Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton9Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton10Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton11Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton12Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton13Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton14Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton15Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton16Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton17Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton18Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton19Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton20Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton21Enter(QObject* /*Sender*/) {}
void TForm1::RadioButton22Click(QObject* /*Sender*/) {}
void TForm1::RadioButton23Enter(QObject* /*Sender*/) {}

void TForm1::cxButton2Click(QObject* /*Sender*/) {}

void TForm1::ResetSelectorStyles(quorw::app::FontStyles /*style*/) {}
