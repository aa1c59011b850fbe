/*
 * Defines the four logging categories the header declares, each under its filter name.
 */
#include "support/Logging.h"

Q_LOGGING_CATEGORY(lcCore, "vexaro.core")
Q_LOGGING_CATEGORY(lcSql, "vexaro.sql")
Q_LOGGING_CATEGORY(lcHttp, "vexaro.http")
Q_LOGGING_CATEGORY(lcConfig, "vexaro.config")
