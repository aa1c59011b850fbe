#pragma once

// The main() of a test program that drives forms: like QTEST_MAIN, with the program's own
// application object, so that every event takes the road it takes in the program (the guard of
// VexaroApplication::notify, the failures of the program's own events given back to their
// senders).
//
//   VX_APPLICATION_TEST_MAIN(TestFrmVxPerson)

#include "VexaroApplication.h"

#include <QTest>

#define VX_APPLICATION_TEST_MAIN(TestObject)                                                       \
    QTEST_MAIN_WRAPPER(TestObject,                                                                 \
                       QTEST_QAPP_SETUP(VexaroApplication) QTEST_DISABLE_KEYPAD_NAVIGATION)
