#pragma once

// The framework's own module: its tables (framework, users and rights, user-defined menu) with
// their seed rows, and the table classes of users, roles, rights and the user-defined menu.
// Every program that works on the database calls it before it connects.
void RegisterFrameworkData();
