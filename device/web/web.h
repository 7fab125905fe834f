// What the page's entry tells the web back end, without seeing the browser.
#pragma once

// Marks the run as over on the page ("farewell", "failure", "break"); the last picture stays.
void WebRunEnded(const char* how);
