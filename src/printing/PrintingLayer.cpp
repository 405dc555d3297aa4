// Printed documents are built here; see the headers of this folder.
