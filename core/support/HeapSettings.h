#pragma once

// The heap keeps what the program frees, up to a limit, for the next allocations instead of
// handing it back to the system at once. Without this, glibc gives the top of the heap back
// whenever a little more than the largest block freed lately is free (SQLite's scratch memory
// after every statement, an evaluation's rows after every run), and every loop that frees and
// allocates again pays for returning the pages and faulting them in anew; once Qt's painter
// threads exist, returning pages also interrupts every processor they ran on. Made once per
// process; later calls do nothing. Does nothing where the C library is not glibc.
void KeepFreedHeapMemory();
