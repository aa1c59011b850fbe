#pragma once

// The insurance part of the contracts module: its schema and its table classes (master data,
// contracts and their detail tables).
void RegisterInsuranceTableClasses();
void RegisterInsuranceData();
