// Starts the bare window as the program's page starts the program, without its files.
'use strict';
createQtAppInstance({ qtContainerElements: [document.getElementById('desk')] });
