# About how many seconds the longest tests take (the whole suite run six at a time on a busy
# machine). CTest starts the tests of the highest cost first, so that none of them starts last and
# keeps the run going alone; a fresh clone has no times of its own yet. The tests not named here
# are ordered by the times a build folder keeps of its earlier runs. Every name must be a test
# (vx_check_test_costs); a test that grows past half a minute or so belongs here.
set(VX_TEST_COSTS
    tst_assetcontractsaves 120
    tst_assetcontractoutages 100
    tst_assetcontracttaxyears 85
    tst_assetformsediting 85
    tst_vxmswordmgr 80
    tst_vxsstfpmgr 80
    tst_sessionfaultforms 75
    tst_tfrmvxperskredit 70
    tst_vxperswertpapierumsatz 70
    tst_vxwertpapier 70
    tst_assetcontracttransactions 65
    tst_buildingsocietyforms 65
    tst_depositforms 65
    tst_cnumbercounter 60
    tst_personsformsmenu 60
    tst_realestateforms 60
    tst_tfrmvxperson_links 60
    tst_followupsaves 55
    tst_formsafterfailedread 55
    tst_insurancecontractform 55
    tst_vxpersassetbasis 55
    tst_queryrunforms 50
    tst_vxperskredit 50
    tst_assetkindforms 45
    tst_formlayout 45
    tst_fundforms 45
    tst_personsaveoutcome 45
    tst_sessionwaits 45
    tst_startup 45
    tst_transactionrowsentered 45
    tst_vxperseasonst 45
    tst_assetcontractgeneration 40
    tst_assetlistsafteroutage 40
    tst_estassessmentform 40
    tst_personevaluationforms 40
    tst_tfrmvxpersbeteiligungdok 40
    tst_tfrmvxperson 40
    tst_tfrmvxperson_keyboard 40
    tst_vxpersauswmappen 40
    tst_vxssttrixi 40
    tst_workspacewindows 40
    tst_formediting 35
    tst_letterforms 35
    tst_pensiongapform 35
    tst_tfrmvxnfdatenimport 35
    tst_tfrmvxpersassetbasis 35
    tst_tfrmvxsstexport_modules 35
    tst_upgradewaits 35
    tst_vxpersbankanlage 35
)
