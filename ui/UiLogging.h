#pragma once

#include <QLoggingCategory>

// The user-interface layer's category; the data layer has its own in core/Logging.h.
Q_DECLARE_LOGGING_CATEGORY(lcUi)
