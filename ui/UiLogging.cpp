/*
 * Defines the lcUi logging category that the user-interface code logs to.
 */
#include "UiLogging.h"

Q_LOGGING_CATEGORY(lcUi, "vexaro.ui")
