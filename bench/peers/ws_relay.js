// Reference room relay on the `ws` package: a connection's first message names its room;
// every later message goes to every member of that room, the sender included.
// Usage: node ws_relay.js PORT   (prints "PORT <n>" once listening; PORT 0 picks one)
'use strict';
const { WebSocketServer } = require('ws');

const wss = new WebSocketServer({ host: '127.0.0.1', port: Number(process.argv[2] || 0) });
const rooms = new Map();

wss.on('listening', () => console.log('PORT ' + wss.address().port));
wss.on('connection', (socket) => {
  let members = null;
  socket.on('message', (data, isBinary) => {
    if (members === null) {
      const name = data.toString();
      if (!rooms.has(name)) rooms.set(name, new Set());
      members = rooms.get(name);
      members.add(socket);
      return;
    }
    for (const peer of members) peer.send(data, { binary: isBinary });
  });
  socket.on('close', () => {
    if (members !== null) members.delete(socket);
  });
});
process.on('SIGTERM', () => process.exit(0));
