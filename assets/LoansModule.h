#pragma once

// The loans' schema module and their table classes.
void RegisterLoansData();
