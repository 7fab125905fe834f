// What the page's entry tells the web back end, without seeing the browser.
#pragma once

// Marks the run as over on the page ("farewell", "failure", "break"); the last picture stays.
void WebRunEnded(const char* how);

// Starts the page's next run: the first at once; later ones once a key or a tap starts again, or a
// session file dropped on the page plays back (true). A run that is not played back is recorded.
bool WebBeginNextRun(bool first);
// After the run: the journal closed and kept in the browser's storage.
void WebEndThisRun();

// For the platform's pump: the page's controls follow the program (the text field while it reads
// a typed line); throws RunEnded when the page ends the run (a session file came, a playback stopped).
void FollowThePage();
