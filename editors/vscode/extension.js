// The qv extension: starts the qv tool's language server (qv lsp) for qv
// programs and talks to it over standard input and output.
const vscode = require("vscode");
const { LanguageClient } = require("vscode-languageclient/node");

let client;

function activate(context) {
  const config = vscode.workspace.getConfiguration("qv");
  const command = config.get("path") || "qv";
  const store = config.get("store");
  const server = { command, args: ["lsp"] };
  client = new LanguageClient(
    "qv",
    "qv language server",
    { run: server, debug: server },
    {
      documentSelector: [{ language: "qv" }],
      initializationOptions: store ? { store } : {},
    }
  );
  context.subscriptions.push(client);
  return client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
