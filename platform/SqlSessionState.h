#pragma once

// Whether a database connection of this process has lost its session and has not opened a new
// one yet (CSqlConnection::SessionLost): the server went away, was restarted or cannot be
// reached. Code that cannot tell which connection a failure came from (a calculated field of a
// data set) asks this to tell a server that is away from a failure of its own.
bool AnySqlSessionLost();
