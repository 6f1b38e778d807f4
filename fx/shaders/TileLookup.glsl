// The tile pass's value for the tile that holds uv (a picture position, 0..1), or
// `fallback` where there is none: the pass did not run this frame, or uv lies outside the
// frame (the inertia step can carry it there).
uniform sampler2D tileTex;
uniform float fxTileSide;    // pixels per tile side
uniform float fxTilesReady;  // 1 when tileTex holds this frame's tiles

vec4 fxTileAt( vec2 uv, vec4 fallback )
{
	if( fxTilesReady < 0.5 ) return fallback;
	ivec2 tile = ivec2( floor( uv * resolution / fxTileSide ) );
	if( any( lessThan( tile, ivec2( 0 ) ) ) || any( greaterThanEqual( tile, textureSize( tileTex, 0 ) ) ) )
		return fallback;
	return texelFetch( tileTex, tile, 0 );
}
