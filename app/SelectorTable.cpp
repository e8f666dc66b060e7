#include "app/SelectorTable.h"

#include "app/Unit1.h"

namespace quorw::app {

using enum SelectorTrigger;

// clang-format off
const std::array<SelectorRow, 23> kSelectorRows{{
    {&TForm1::RadioButton23, &TForm1::RadioButton23Enter, Enter, "Field_sales"},
    {&TForm1::RadioButton1,  &TForm1::RadioButton1Enter,  Enter, "Insight"},
    {&TForm1::RadioButton2,  &TForm1::RadioButton2Enter,  Enter, "Customers"},
    {&TForm1::RadioButton3,  &TForm1::RadioButton3Enter,  Enter, "Ledger"},
    {&TForm1::RadioButton4,  &TForm1::RadioButton4Enter,  Enter, "Treasury"},
    {&TForm1::RadioButton5,  &TForm1::RadioButton5Enter,  Enter, "Suppliers"},
    {&TForm1::RadioButton6,  &TForm1::RadioButton6Enter,  Enter, "Assets"},
    {&TForm1::RadioButton7,  &TForm1::RadioButton7Enter,  Enter, "Catalogs"},
    {&TForm1::RadioButton8,  &TForm1::RadioButton8Enter,  Enter, "VehicleFleet"},
    {&TForm1::RadioButton9,  &TForm1::RadioButton9Enter,  Enter, "Till"},
    {&TForm1::RadioButton10, &TForm1::RadioButton10Enter, Enter, "Costing"},
    {&TForm1::RadioButton11, &TForm1::RadioButton11Enter, Enter, "DataIntake"},
    {&TForm1::RadioButton12, &TForm1::RadioButton12Enter, Enter, "Manufacturing"},
    {&TForm1::RadioButton13, &TForm1::RadioButton13Enter, Enter, "Payroll"},
    {&TForm1::RadioButton22, &TForm1::RadioButton22Click, Click, "Maintenance"},
    {&TForm1::RadioButton14, &TForm1::RadioButton14Enter, Enter, "Inventory"},
    {&TForm1::RadioButton15, &TForm1::RadioButton15Enter, Enter, "AdminKit"},
    {&TForm1::RadioButton16, &TForm1::RadioButton16Enter, Enter, "rpt_quor"},
    {&TForm1::RadioButton17, &TForm1::RadioButton17Enter, Enter, "rpt_pay"},
    {&TForm1::RadioButton18, &TForm1::RadioButton18Enter, Enter, "pay_fil"},
    {&TForm1::RadioButton19, &TForm1::RadioButton19Enter, Enter, "dll_quor"},
    {&TForm1::RadioButton20, &TForm1::RadioButton20Enter, Enter, "pg_dump"},
    {&TForm1::RadioButton21, &TForm1::RadioButton21Enter, Enter, "pg_restore"},
}};
// clang-format on

} // namespace quorw::app
