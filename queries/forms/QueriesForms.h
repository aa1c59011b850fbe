#pragma once

// The saved queries' forms: registers their classes under the names the queries form opens them
// by.
void RegisterQueriesForms();
