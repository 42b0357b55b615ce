// Tests of this page come with the page.
