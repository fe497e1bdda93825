#pragma once

// Makes every question box (OK/Cancel, Yes/No) that a test did not answer in advance
// fail the running test; the question then gets its negative answer.
void failOnUnansweredQuestions();
