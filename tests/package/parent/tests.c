/* SPDX-License-Identifier: Apache-2.0 */
int parent_gtest_value(void);
/* Exit status 0 shows that the parent's own gtest.c, returning 42, was linked. */
int main(void) { return parent_gtest_value() == 42 ? 0 : 1; }
