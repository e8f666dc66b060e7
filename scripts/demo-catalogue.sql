-- The demo catalogue: every package key of UpdateQUORw with a few versions,
-- release notes and small packages, plus one key that no table of the
-- program knows. Run inside the target database, as the owner of table ver.
-- Timestamps carry fractions of a second on purpose (one is exactly midnight);
-- notes mix CR LF, LF and CR line ends, and one version has none (NULL).

create table if not exists ver (
    aplicatie  text      not null,
    data_ver   timestamp not null,
    modificari text,
    ver        bytea
);

begin;

-- Modules installed by plain replacement: the package is a one-line stand-in
-- for the executable, naming the module and its build date.
insert into ver (aplicatie, data_ver, modificari, ver)
select aplicatie, data_ver::timestamp, modificari,
       convert_to('QUORw ' || aplicatie || ' build ' || to_char(data_ver::timestamp, 'YYYY.MM.DD HH24:MI:SS.US')
                  || E'\n', 'UTF8')
from (values
    ('Field_sales', '2016-04-11 08:12:45.318',
     E'Agenti de vanzari: sincronizarea comenzilor din teren.\r\nCorectie la discountul pe linie de comanda.'),
    ('Field_sales', '2016-11-02 14:30:05.25',
     E'Lista de preturi pe agent.\r\nTrimitere comenzi fara conexiune permanenta.\r\nCorectii minore.'),
    ('Field_sales', '2017-06-19 10:02:11.804512',
     E'Vizite planificate pe zile.\nRaport de incasari pe agent.'),

    ('Insight', '2016-06-20 16:45:02.7',
     E'Rapoarte de analiză: vânzări pe lună.\r\nFiltru nou pe gestiune.'),
    ('Insight', '2017-09-14 11:03:27.451928',
     E'Tablou de bord cu indicatori de lichiditate.\r\nExport în Excel pentru toate grilele.\r\nCorecție la totalurile pe trimestru.'),

    ('Customers', '2016-02-03 09:15:00.5',
     E'Fisa clientului: adrese de livrare multiple.\r\nCautare dupa cod fiscal.'),
    ('Customers', '2016-12-12 17:40:33.125',
     E'Limita de credit pe client.\r\nBlocare automata la depasirea scadentei.'),
    ('Customers', '2018-03-21 08:05:59.000001',
     E'Verificare cod TVA la ANAF.\r\nIstoric modificari pe fisa.\r\nCorectie la tiparirea fisei.'),

    ('Ledger', '2016-01-18 12:00:01.1',
     E'Plan de conturi 2016.\r\nInchiderea lunii pe centre de cost.'),
    ('Ledger', '2016-09-30 18:22:47.963',
     E'Balanta de verificare pe analitice.\r\nCorectie la reevaluarea valutara.'),
    ('Ledger', '2017-03-08 10:15:30.123456',
     E'Declaratia 394 actualizata.\r\nJurnal de vanzari si cumparari cu TVA la incasare.\r\nNote contabile importate din Excel.'),
    ('Ledger', '2019-07-01 07:30:00.75',
     E'Plan de conturi actualizat.\r\nSAF-T: pregatirea datelor.'),

    ('Treasury', '2016-05-09 13:13:13.013',
     E'Registru de casa in lei si valuta.\r\nDispozitii de plata si incasare.'),
    ('Treasury', '2017-02-27 15:48:20.66',
     E'Extrase bancare importate automat.\r\nConfirmare plati pe facturi.'),

    ('Suppliers', '2016-03-01 10:10:10.1',
     E'Fisa furnizorului: conturi bancare multiple.\r\nScadentar furnizori.'),
    ('Suppliers', '2017-10-05 09:00:00.000123',
     E'Facturi de achizitie cu TVA la incasare.\r\nCompensari intre clienti si furnizori.'),

    ('Assets', '2016-08-16 11:11:11.11',
     E'Registrul mijloacelor fixe.\r\nAmortizare liniara si degresiva.'),
    ('Assets', '2018-01-15 14:20:00.5',
     E'Reevaluarea mijloacelor fixe.\r\nCasare si vanzare de mijloace fixe.'),

    ('Catalogs', '2016-02-22 08:00:00.2',
     E'Nomenclator de articole cu coduri de bare.\r\nUnitati de masura alternative.'),
    ('Catalogs', '2016-10-10 10:10:10.999',
     E'Nomenclator de gestiuni.\r\nImport articole din CSV.'),
    ('Catalogs', '2017-04-04 16:16:16.161616',
     E'Categorii de articole pe mai multe niveluri.\r\nCorectie la cautarea dupa denumire.'),

    ('VehicleFleet', '2016-07-07 07:07:07.7',
     E'Foi de parcurs.\r\nConsum normat pe autovehicul.'),
    ('VehicleFleet', '2017-08-21 12:34:56.789',
     E'Revizii si ITP cu avertizare la scadenta.\r\nRaport de cost pe kilometru.'),

    ('Till', '2016-03-15 09:45:12.345',
     E'Vanzare cu amanuntul pe casa de marcat.\r\nRaport Z.'),
    ('Till', '2016-12-20 19:59:59.5',
     E'Plata cu cardul si tichete de masa.\r\nBonuri cu cod fiscal al clientului.'),
    ('Till', '2017-11-30 23:59:59.999999',
     E'Case de marcat cu jurnal electronic.\r\nCorectie la anularea bonului.\r\nRapoarte pe operator.'),

    ('Costing', '2016-06-01 06:00:00.6',
     E'Calculatia costului pe comanda.\r\nRepartizarea cheltuielilor indirecte.'),
    ('Costing', '2017-05-15 15:05:05.505',
     E'Cost standard si abateri.\r\nRaport de profitabilitate pe produs.'),

    ('DataIntake', '2016-04-25 10:30:30.03',
     E'Import date din fisiere text.\r\nVerificarea duplicatelor la import.'),
    ('DataIntake', '2018-09-09 09:09:09.090909',
     E'Import facturi in format XML.\r\nJurnal de import cu erorile pe linie.'),

    ('Manufacturing', '2016-02-29 12:00:00.25',
     E'Retete de fabricatie.\r\nBonuri de consum pe comanda.'),
    ('Manufacturing', '2016-11-11 11:11:11.111',
     E'Predare produse finite.\r\nSemifabricate pe mai multe niveluri.'),
    ('Manufacturing', '2017-07-17 17:17:17.171717',
     E'Planificarea productiei pe saptamani.\r\nCorectie la consumul pe reteta.'),

    ('Payroll', '2016-01-25 16:00:00.4',
     E'Salariul minim 2016.\r\nDeclaratia 112.'),
    ('Payroll', '2017-01-01 00:00:00',
     E'Cote de contributii 2017.\r\nScutiri pentru programatori.'),
    ('Payroll', '2017-06-30 08:45:15.15',
     E'Concedii medicale: noile coduri de indemnizatie.\r\nFluturasi trimisi pe e-mail.'),
    ('Payroll', '2018-01-03 09:30:00.123',
     E'Transferul contributiilor la angajat din 2018.\r\nDeclaratia 112 noua.\r\nRecalcularea salariilor brute.'),

    ('Maintenance', '2016-09-05 14:14:14.14',
     E'Reindexarea bazei de date.\r\nCopii de siguranta programate.'),
    ('Maintenance', '2017-12-18 18:18:18.18',
     E'Curatarea jurnalelor vechi.\r\nVerificarea spatiului pe disc.'),

    ('Inventory', '2016-03-28 08:30:00.3',
     E'Note de intrare receptie.\r\nFisa de magazie.'),
    ('Inventory', '2016-12-31 23:00:00.5',
     E'Inventarierea anuala cu liste pe gestiuni.\r\nDiferente de inventar inregistrate automat.'),
    ('Inventory', '2017-09-01 07:00:00.000007',
     E'Transferuri intre gestiuni.\r\nLoturi si termene de valabilitate.'),

    ('AdminKit', '2016-05-30 12:30:45.9',
     E'Utilizatori si drepturi pe module.\r\nParole cu termen de expirare.'),
    ('AdminKit', '2017-03-20 10:00:00.02',
     E'Jurnal de acces pe utilizator.\r\nCopierea drepturilor intre utilizatori.'),

    ('pg_dump', '2016-10-03 09:00:00.1',
     E'Utilitar de salvare PostgreSQL 9.6.'),
    ('pg_dump', '2021-02-15 15:30:00.333',
     E'Utilitar de salvare PostgreSQL 13.\rCompatibil cu serverele 9.6 - 13.\rSalvarea in format custom.'),

    ('pg_restore', '2016-10-03 09:00:00.2',
     E'Utilitar de restaurare PostgreSQL 9.6.'),
    ('pg_restore', '2021-02-15 15:30:00.666',
     null),

    -- A key that no table of the program knows: it lists, nothing installs it.
    ('Raportare_Noua', '2023-05-04 13:37:00.123456',
     E'Modul nou de raportare, in teste.\nNu se instaleaza din UpdateQUORw.')
) as v(aplicatie, data_ver, modificari);

-- The self-extracting packages: POSIX shell scripts that make their package
-- folder in the current directory and write a few files, each naming the
-- version, so a test can tell which build ran.
insert into ver (aplicatie, data_ver, modificari, ver) values
('rpt_quor', '2016-07-04 10:20:30.405',
 E'Rapoarte contabile: fisa de cont.\r\nFactura clientului cu logo.',
 convert_to($pkg$#!/bin/sh
# QUORw rpt_quor 2016.07.04 10:20:30.405
mkdir -p rpt_quor || exit 1
echo 'Rv_Customer_Billing rpt_quor 2016.07.04 10:20:30.405' > rpt_quor/Rv_Customer_Billing.rav
echo 'Rv_Account_Sheet rpt_quor 2016.07.04 10:20:30.405' > rpt_quor/Rv_Account_Sheet.rav
echo 'Rv_Trial_Balance rpt_quor 2016.07.04 10:20:30.405' > rpt_quor/Rv_Trial_Balance.rav
sleep 1
$pkg$, 'UTF8')),
('rpt_quor', '2017-05-12 11:20:33.5',
 E'Balanta de verificare pe sintetice.\r\nCorectie la fisa de cont in valuta.',
 convert_to($pkg$#!/bin/sh
# QUORw rpt_quor 2017.05.12 11:20:33.5
mkdir -p rpt_quor || exit 1
echo 'Rv_Customer_Billing rpt_quor 2017.05.12 11:20:33.5' > rpt_quor/Rv_Customer_Billing.rav
echo 'Rv_Account_Sheet rpt_quor 2017.05.12 11:20:33.5' > rpt_quor/Rv_Account_Sheet.rav
echo 'Rv_Trial_Balance rpt_quor 2017.05.12 11:20:33.5' > rpt_quor/Rv_Trial_Balance.rav
sleep 1
$pkg$, 'UTF8')),
('rpt_quor', '2019-02-01 08:00:00.000250',
 E'Raport de facturare pe client refacut.\r\nRapoarte SAF-T.\r\nTiparire pe A5.',
 convert_to($pkg$#!/bin/sh
# QUORw rpt_quor 2019.02.01 08:00:00.000250
mkdir -p rpt_quor || exit 1
echo 'Rv_Customer_Billing rpt_quor 2019.02.01 08:00:00.000250' > rpt_quor/Rv_Customer_Billing.rav
echo 'Rv_Account_Sheet rpt_quor 2019.02.01 08:00:00.000250' > rpt_quor/Rv_Account_Sheet.rav
echo 'Rv_Trial_Balance rpt_quor 2019.02.01 08:00:00.000250' > rpt_quor/Rv_Trial_Balance.rav
sleep 1
$pkg$, 'UTF8')),

('rpt_pay', '2016-08-08 08:08:08.808',
 E'Rapoarte de salarii: stat de plata.\r\nFluturasi.',
 convert_to($pkg$#!/bin/sh
# QUORw rpt_pay 2016.08.08 08:08:08.808
mkdir -p rpt_pay || exit 1
echo 'Rv_Payroll_Sheet rpt_pay 2016.08.08 08:08:08.808' > rpt_pay/Rv_Payroll_Sheet.rav
echo 'Rv_Pay_Slip rpt_pay 2016.08.08 08:08:08.808' > rpt_pay/Rv_Pay_Slip.rav
sleep 1
$pkg$, 'UTF8')),
('rpt_pay', '2018-01-10 10:00:00.01',
 E'Stat de plata cu contributiile din 2018.\r\nCentralizator pe departamente.',
 convert_to($pkg$#!/bin/sh
# QUORw rpt_pay 2018.01.10 10:00:00.01
mkdir -p rpt_pay || exit 1
echo 'Rv_Payroll_Sheet rpt_pay 2018.01.10 10:00:00.01' > rpt_pay/Rv_Payroll_Sheet.rav
echo 'Rv_Pay_Slip rpt_pay 2018.01.10 10:00:00.01' > rpt_pay/Rv_Pay_Slip.rav
echo 'Rv_Department_Totals rpt_pay 2018.01.10 10:00:00.01' > rpt_pay/Rv_Department_Totals.rav
sleep 1
$pkg$, 'UTF8')),

('pay_fil', '2016-09-19 09:19:19.919',
 E'Fisiere de plata pentru banci.\r\nFormat BCR si BRD.',
 convert_to($pkg$#!/bin/sh
# QUORw pay_fil 2016.09.19 09:19:19.919
mkdir -p pay_fil || exit 1
echo 'pay_fil 2016.09.19 09:19:19.919 BCR' > pay_fil/bcr.fmt
echo 'pay_fil 2016.09.19 09:19:19.919 BRD' > pay_fil/brd.fmt
sleep 1
$pkg$, 'UTF8')),
('pay_fil', '2017-10-23 14:00:00.4',
 E'Format nou pentru Banca Transilvania.\r\nCorectie la codificarea diacriticelor.',
 convert_to($pkg$#!/bin/sh
# QUORw pay_fil 2017.10.23 14:00:00.4
mkdir -p pay_fil || exit 1
echo 'pay_fil 2017.10.23 14:00:00.4 BCR' > pay_fil/bcr.fmt
echo 'pay_fil 2017.10.23 14:00:00.4 BRD' > pay_fil/brd.fmt
echo 'pay_fil 2017.10.23 14:00:00.4 BT' > pay_fil/bt.fmt
sleep 1
$pkg$, 'UTF8')),

('dll_quor', '2016-04-01 12:00:00.1',
 E'Biblioteci comune QUORw.\r\nComponente de tiparire.',
 convert_to($pkg$#!/bin/sh
# QUORw dll_quor 2016.04.01 12:00:00.1
mkdir -p dll_quor || exit 1
echo 'quor_common dll_quor 2016.04.01 12:00:00.1' > dll_quor/quor_common.dll
echo 'quor_print dll_quor 2016.04.01 12:00:00.1' > dll_quor/quor_print.dll
sleep 1
$pkg$, 'UTF8')),
('dll_quor', '2017-08-02 16:30:00.654321',
 E'Biblioteci comune: conexiune PostgreSQL 9.6.\r\nComponente de export PDF.',
 convert_to($pkg$#!/bin/sh
# QUORw dll_quor 2017.08.02 16:30:00.654321
mkdir -p dll_quor || exit 1
echo 'quor_common dll_quor 2017.08.02 16:30:00.654321' > dll_quor/quor_common.dll
echo 'quor_print dll_quor 2017.08.02 16:30:00.654321' > dll_quor/quor_print.dll
echo 'quor_pdf dll_quor 2017.08.02 16:30:00.654321' > dll_quor/quor_pdf.dll
sleep 1
$pkg$, 'UTF8'));

commit;
