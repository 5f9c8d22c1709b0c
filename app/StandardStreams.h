#pragma once

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that nothing
// opened later (the display connection above all) takes a standard stream's number and
// receives what is written to it. Does nothing where descriptors are not POSIX ones
// (Windows, the web).
void OpenClosedStandardStreams();
