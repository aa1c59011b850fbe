/*
 * Collects in one inline function the full list of database schemas that a benchmark needs for a
 * household holding every kind of asset and contract, so each benchmark can install the same
 * tables in the same order.
 */
#pragma once

#include "assets/AssetsSchema.h"
#include "assets/BuildingSocietySchema.h"
#include "assets/DepositsSchema.h"
#include "assets/LoansSchema.h"
#include "assets/OtherAssetsSchema.h"
#include "assets/SecuritiesSchema.h"
#include "contracts/FundsSchema.h"
#include "contracts/InsuranceSchema.h"
#include "contracts/OtherIncomeSchema.h"
#include "contracts/RealEstateSchema.h"
#include "persons/AssessmentSchema.h"
#include "persons/CurrencySchema.h"
#include "persons/FollowUpSchema.h"
#include "persons/MasterDataSchema.h"
#include "persons/ParamSchema.h"
#include "persons/PersonsSchema.h"
#include "sql/CoreSchema.h"

#include <QList>

namespace Bench {

// The tables of a household with every kind of asset and contract, in the order of
// installation: what the evaluations' benchmarks read.
inline QList<CDbSchema> householdSchemas()
{
    // Each call builds and returns a fresh list. The persons and parameter schemas come before the
    // asset and contract schemas, and moving an entry changes the order in which tables are
    // installed.
    return {CoreDbSchema(),
            ParamDbSchema(),
            CurrencyDbSchema(),
            MasterDataDbSchema(),
            PersonsDbSchema(),
            FollowUpDbSchema(),
            AssessmentDbSchema(),
            AssetsDbSchema(),
            LoansDbSchema(),
            SecuritiesDbSchema(),
            OtherAssetsDbSchema(),
            DepositsDbSchema(),
            BuildingSocietyDbSchema(),
            OtherIncomeDbSchema(),
            InsuranceDbSchema(),
            RealEstateDbSchema(),
            FundsDbSchema()};
}

} // namespace Bench
