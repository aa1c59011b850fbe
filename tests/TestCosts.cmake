# About how many seconds the longest tests take (the whole suite run six at a time on a busy
# machine). CTest starts the tests of the highest cost first, so that none of them starts last and
# keeps the run going alone; a fresh clone has no times of its own yet. The tests not named here
# are ordered by the times a build folder keeps of its earlier runs. Every name must be a test
# of a test file (vx_check_test_costs; not a German run, "<test>_de"); a test that grows past half
# a minute or so belongs here.
set(VX_TEST_COSTS
    tst_cnumbercounter 80
    tst_assetcontractsaves 70
    tst_sessionfaultforms 70
    tst_startup 65
    tst_tfrmvxperson_keyboard 55
    tst_formediting 55
    tst_estassessmentform 50
    tst_personevaluationforms 50
    tst_vxmswordmgr 45
    tst_tfrmvxperskredit 45
    tst_formlayout 45
    tst_workspacewindows 45
    tst_pensiongapform 45
    tst_sessionwaits 45
    tst_vxsstfpmgr 45
    tst_assetcontractoutages 40
    tst_assetformsediting 40
    tst_formsafterfailedread 40
    tst_personwindowafteroutage 40
    tst_upgradewaits 40
    tst_fundforms 40
    tst_vxpersauswmappen 40
    tst_personsaveoutcome 35
    tst_realestateforms 35
    tst_depositforms 35
    tst_tfrmvxpersassetbasis 35
    tst_assetcontracttaxyears 35
    tst_followupsaves 35
    tst_followuplists 35
    tst_buildingsocietyforms 35
    tst_evaluationforms 35
    tst_insurancecontractform 35
    tst_estassessmentdialogs 35
    tst_tfrmvxpersbeteiligungdok 35
    tst_personsformsmenu 35
    tst_transactionrowsentered 35
    tst_assetlistsafteroutage 35
    tst_depositcommandsafterreread 35
    tst_buildingsocietyafteroutage 35
    tst_keptfilepaths 30
    tst_tfrmvxperson 30
    tst_tfrmvxpersnotizen 30
    tst_tfrmvxpersbeteiligungprov 30
    tst_vxperson_references 30
    tst_followupforms 30
)
