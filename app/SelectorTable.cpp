#include "app/SelectorTable.h"

#include "app/Unit1.h"

namespace quorw::app {

using enum SelectorTrigger;

// clang-format off
const std::array<SelectorRow, 23> kSelectorRows{{
    { 1, "RadioButton23", &TForm1::RadioButton23, &TForm1::RadioButton23Enter, "Field Sales",       19, 113, 22, Enter, "Field_sales"},
    { 2, "RadioButton1",  &TForm1::RadioButton1,  &TForm1::RadioButton1Enter,  "Business Insight",  42, 113,  0, Enter, "Insight"},
    { 3, "RadioButton2",  &TForm1::RadioButton2,  &TForm1::RadioButton2Enter,  "Customers",         65, 113,  1, Enter, "Customers"},
    { 4, "RadioButton3",  &TForm1::RadioButton3,  &TForm1::RadioButton3Enter,  "Ledger",            88, 113,  2, Enter, "Ledger"},
    { 5, "RadioButton4",  &TForm1::RadioButton4,  &TForm1::RadioButton4Enter,  "Treasury",         111, 113,  3, Enter, "Treasury"},
    { 6, "RadioButton5",  &TForm1::RadioButton5,  &TForm1::RadioButton5Enter,  "Suppliers",        134, 113,  4, Enter, "Suppliers"},
    { 7, "RadioButton6",  &TForm1::RadioButton6,  &TForm1::RadioButton6Enter,  "Asset Register",   157, 113,  5, Enter, "Assets"},
    { 8, "RadioButton7",  &TForm1::RadioButton7,  &TForm1::RadioButton7Enter,  "Catalogs",         180, 113,  6, Enter, "Catalogs"},
    { 9, "RadioButton8",  &TForm1::RadioButton8,  &TForm1::RadioButton8Enter,  "Vehicle Fleet",    203, 113,  7, Enter, "VehicleFleet"},
    {10, "RadioButton9",  &TForm1::RadioButton9,  &TForm1::RadioButton9Enter,  "Till",             226, 113,  8, Enter, "Till"},
    {11, "RadioButton10", &TForm1::RadioButton10, &TForm1::RadioButton10Enter, "Costing",          249, 113,  9, Enter, "Costing"},
    {12, "RadioButton11", &TForm1::RadioButton11, &TForm1::RadioButton11Enter, "Data Intake",      272, 113, 10, Enter, "DataIntake"},
    {13, "RadioButton12", &TForm1::RadioButton12, &TForm1::RadioButton12Enter, "Manufacturing",    295, 113, 11, Enter, "Manufacturing"},
    {14, "RadioButton13", &TForm1::RadioButton13, &TForm1::RadioButton13Enter, "Payroll",          318, 113, 12, Enter, "Payroll"},
    {15, "RadioButton22", &TForm1::RadioButton22, &TForm1::RadioButton22Click, "Maintenance",      341, 113, 21, Click, "Maintenance"},
    {16, "RadioButton14", &TForm1::RadioButton14, &TForm1::RadioButton14Enter, "Inventory",        364, 113, 13, Enter, "Inventory"},
    {17, "RadioButton15", &TForm1::RadioButton15, &TForm1::RadioButton15Enter, "Administration",   387, 113, 14, Enter, "AdminKit"},
    {18, "RadioButton16", &TForm1::RadioButton16, &TForm1::RadioButton16Enter, "Ledger Reports",   429, 146, 18, Enter, "rpt_quor"},
    {19, "RadioButton17", &TForm1::RadioButton17, &TForm1::RadioButton17Enter, "Payroll Reports",  452, 113, 19, Enter, "rpt_pay"},
    {20, "RadioButton18", &TForm1::RadioButton18, &TForm1::RadioButton18Enter, "Payroll Filings",  475, 113, 20, Enter, "pay_fil"},
    {21, "RadioButton19", &TForm1::RadioButton19, &TForm1::RadioButton19Enter, "Shared DLLs",      515, 113, 17, Enter, "dll_quor"},
    {22, "RadioButton20", &TForm1::RadioButton20, &TForm1::RadioButton20Enter, "Pg_dump",          538, 113, 16, Enter, "pg_dump"},
    {23, "RadioButton21", &TForm1::RadioButton21, &TForm1::RadioButton21Enter, "Pg_restore",       561, 113, 15, Enter, "pg_restore"},
}};

const std::array<SelectorLabel, 2> kSelectorLabels{{
    {"Label1", &TForm1::Label1, "Rapoarte",          12, 411},
    {"Label2", &TForm1::Label2, "Fisiere Aplicatie", 12, 498},
}};
// clang-format on

} // namespace quorw::app
