// Bundles the client and vscode-languageclient into one file, dist/extension.js; the editor provides
// the module "vscode" itself. Minified unless --dev is given.
import * as esbuild from 'esbuild';

await esbuild.build({
  entryPoints: ['src/extension.ts'],
  outfile: 'dist/extension.js',
  bundle: true,
  platform: 'node',
  format: 'cjs',
  target: 'node18',
  external: ['vscode'],
  minify: !process.argv.includes('--dev'),
  sourcemap: false,
  logLevel: 'warning',
});
