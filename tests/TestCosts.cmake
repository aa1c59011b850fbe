# About how many seconds the longest tests take (the whole suite run six at a time pinned to two
# cores of a busy machine). CTest starts the tests of the highest cost first, so that none of them starts last and
# keeps the run going alone; a fresh clone has no times of its own yet. The tests not named here
# are ordered by the times a build folder keeps of its earlier runs. Every name must be a test
# of a test file (vx_check_test_costs; not a German run, "<test>_de"); a test that grows past half
# a minute or so belongs here.
set(VX_TEST_COSTS
    tst_cnumbercounter 95
    tst_followupsaves 85
    tst_sessionfaultforms 75
    tst_assetcontractsaves 70
    tst_personsaveoutcome 70
    tst_followuplists 70
    tst_formlayout 65
    tst_startup 65
    tst_clogin 60
    tst_workspacewindows 60
    tst_depositcommandsafterreread 60
    tst_insurancecontractform 55
    tst_realestateforms 55
    tst_personevaluationforms 55
    tst_queryrunforms 55
    tst_foldergeneration 55
    tst_assetcontracttransactions 55
    tst_keptfilepaths 50
    tst_assetcontractgeneration 50
    tst_estassessmentform 50
    tst_tfrmvxperson_links 50
    tst_assetlistsafteroutage 45
    tst_transactionrowsentered 45
    tst_transactionbalances 45
    tst_sessionwaits 45
    tst_formsafterfailedread 45
    tst_fundholdingform 45
    tst_assetcompositionform 45
    tst_buildingsocietyforms 40
    tst_upgradewaits 35
    tst_tfrmbsuser 35
    tst_tfrmvxpersnotizen 35
    tst_personwindowafteroutage 35
    tst_personsformsmenu 35
)
