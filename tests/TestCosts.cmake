# About how many seconds the longest tests take (the whole suite run six at a time pinned to two
# cores of a busy machine). CTest starts the tests of the highest cost first, so that none of them starts last and
# keeps the run going alone; a fresh clone has no times of its own yet. The tests not named here
# are ordered by the times a build folder keeps of its earlier runs. Every name must be a test
# of a test file (vx_check_test_costs; not a German run, "<test>_de"); a test that grows past half
# a minute or so belongs here.
set(VX_TEST_COSTS
    tst_startup 135
    tst_cnumbercounter 95
    tst_assetcontractsaves 90
    tst_workspacewindows 85
    tst_formlayout 80
    tst_sessionwaits 80
    tst_upgradewaits 80
    tst_sessionfaultforms 75
    tst_personevaluationforms 75
    tst_insurancecontractform 70
    tst_realestateforms 70
    tst_depositcommandsafterreread 70
    tst_followupsaves 65
    tst_tfrmvxperskredit 60
    tst_pensiongapform 60
    tst_personwindowafteroutage 55
    tst_estassessmentform 55
    tst_followuplists 50
    tst_accountbalancerepair 50
    tst_queryrunforms 50
    tst_personsaveoutcome 50
    tst_clogin 50
    tst_assetcontractoutages 50
    tst_formsafterfailedread 50
    tst_assetcontracttransactions 45
    tst_tfrmvxperson_keyboard 40
    tst_loanplanbalances 40
    tst_transactionbalances 40
    tst_transactionrowsentered 40
    tst_evaluationforms 40
    tst_depositforms 35
    tst_buildingsocietyafteroutage 35
    tst_handedoutasstored 35
    tst_fundholdingform 35
    tst_discardafterunknownsave 30
)
